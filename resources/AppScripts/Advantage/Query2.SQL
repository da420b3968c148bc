SELECT OrderNo, CustNo, EmpNo, OrderDate, ShipDate, Status, ItemsTotal
FROM Table1
WHERE OrderNo > :P_START AND OrderNo <= :P_STOP
ORDER BY OrderNo
