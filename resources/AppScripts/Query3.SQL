SELECT o.OrderNo, o.OrderDate, c.Company, c.City, c.Country, o.ItemsTotal
FROM Table1 o
  JOIN Table3 c ON c.CustNo = o.CustNo
WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP
ORDER BY o.OrderNo
