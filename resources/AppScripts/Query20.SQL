SELECT COUNT(*) AS LineCount, SUM(Qty) AS Units, MIN(UnitPrice) AS LowestPrice, MAX(UnitPrice) AS HighestPrice
FROM Table2
