SELECT l.OrderNo, COUNT(*) AS LineCount, SUM(l.Qty) AS Units, SUM(l.Qty * l.UnitPrice) AS GrossValue
FROM Table2 l
WHERE l.OrderNo > :P_START AND l.OrderNo <= :P_STOP
GROUP BY l.OrderNo
ORDER BY l.OrderNo
