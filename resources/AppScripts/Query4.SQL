SELECT o.OrderNo, o.OrderDate, l.ItemNo, p.PartName, l.Qty, l.UnitPrice
FROM Table1 o
  JOIN Table2 l ON l.OrderNo = o.OrderNo
  JOIN Table4 p ON p.PartNo = l.PartNo
WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP
ORDER BY o.OrderNo, l.ItemNo
