SELECT c.Country, COUNT(*) AS OrderCount, SUM(o.ItemsTotal) AS Revenue, MAX(o.ItemsTotal) AS LargestOrder
FROM Table1 o
  JOIN Table3 c ON c.CustNo = o.CustNo
GROUP BY c.Country
ORDER BY 3 DESC
