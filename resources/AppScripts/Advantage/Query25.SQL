SELECT o.OrderNo, o.OrderDate, o.CustNo, o.ItemsTotal
FROM Table1 o
WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP
  AND EXISTS (SELECT 1 FROM Table2 l WHERE l.OrderNo = o.OrderNo AND l.DiscountPct > 0)
ORDER BY o.OrderNo
