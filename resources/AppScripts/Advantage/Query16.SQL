SELECT OrderNo, OrderDate, CustNo, ShipVia, ItemsTotal
FROM Table1
WHERE OrderDate >= DATE '2024-01-01' AND OrderDate < DATE '2024-04-01'
ORDER BY OrderDate, OrderNo
