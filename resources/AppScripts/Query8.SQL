SELECT DISTINCT Country, City
FROM Table3
ORDER BY Country, City
