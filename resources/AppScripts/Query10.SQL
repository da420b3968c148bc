SELECT CustNo, Company, Contact, City, Country
FROM Table3
WHERE Company LIKE '%Marine%'
ORDER BY Company
