SELECT o.OrderNo, o.OrderDate, c.Company, e.LastName, o.ItemsTotal
FROM Table1 o
  JOIN Table3 c ON c.CustNo = o.CustNo
  JOIN Table6 e ON e.EmpNo = o.EmpNo
WHERE o.ShipDate IS NULL AND o.Status <> 'Cancelled'
ORDER BY o.OrderDate, o.OrderNo
