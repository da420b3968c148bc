SELECT PartNo, PartName, ListPrice, OnHand
FROM Table4
WHERE PartName LIKE 'Brass%'
ORDER BY PartName
