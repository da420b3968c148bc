SELECT p.PartNo, p.PartName, p.ListPrice, p.OnHand
FROM Table4 p
WHERE NOT EXISTS (SELECT 1 FROM Table2 l WHERE l.PartNo = p.PartNo)
ORDER BY p.PartNo
