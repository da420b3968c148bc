SELECT o.CustNo, COUNT(*) AS OrderCount, SUM(o.ItemsTotal) AS Revenue
FROM Table1 o
GROUP BY o.CustNo
HAVING COUNT(*) > 12
ORDER BY 2 DESC, 1
