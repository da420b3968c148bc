SELECT c.CustNo, c.Company, c.Country, COUNT(o.OrderNo) AS OrderCount
FROM Table3 c
  LEFT JOIN Table1 o ON o.CustNo = c.CustNo
GROUP BY c.CustNo, c.Company, c.Country
ORDER BY c.CustNo
