SELECT Contact AS Person, Phone, 'Customer' AS Relation
FROM Table3
WHERE Country = 'Germany'
UNION
SELECT FirstName || ' ' || LastName, Extension, 'Employee'
FROM Table6
ORDER BY 1, 2
