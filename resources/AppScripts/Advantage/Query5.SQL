SELECT o.OrderNo, o.OrderDate, p.PartName, g.CatName, l.Qty, l.UnitPrice, l.DiscountPct
FROM Table1 o
  JOIN Table2 l ON l.OrderNo = o.OrderNo
  JOIN Table4 p ON p.PartNo = l.PartNo
  JOIN Table5 g ON g.CatNo = p.CatNo
WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP
ORDER BY g.CatName, o.OrderNo
