SELECT o.OrderNo, o.CustNo, o.OrderDate,
  (SELECT COUNT(*) FROM Table1 x WHERE x.CustNo = o.CustNo) AS CustomerOrders
FROM Table1 o
WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP
ORDER BY o.OrderNo
