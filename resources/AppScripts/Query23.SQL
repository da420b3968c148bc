SELECT g.CatName, COUNT(*) AS LineCount, SUM(l.Qty) AS Units, SUM(l.Qty * l.UnitPrice) AS GrossValue
FROM Table1 o
  JOIN Table2 l ON l.OrderNo = o.OrderNo
  JOIN Table4 p ON p.PartNo = l.PartNo
  JOIN Table5 g ON g.CatNo = p.CatNo
WHERE o.OrderDate >= '2024-01-01' AND o.OrderDate < '2025-01-01'
GROUP BY g.CatName
ORDER BY 4 DESC
