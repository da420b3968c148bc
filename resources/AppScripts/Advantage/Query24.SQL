SELECT l.OrderNo, l.ItemNo, l.PartNo, l.Qty, l.UnitPrice
FROM Table2 l
WHERE l.Qty >= 10
ORDER BY l.UnitPrice DESC, l.OrderNo, l.ItemNo
