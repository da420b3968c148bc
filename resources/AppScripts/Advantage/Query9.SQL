SELECT DISTINCT c.CustNo, c.Company, c.Country
FROM Table1 o
  JOIN Table3 c ON c.CustNo = o.CustNo
WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP
ORDER BY c.Company
