SELECT CustNo, Contact, Company, Phone
FROM Table3
WHERE Contact ILIKE '%son%'
ORDER BY Contact, CustNo
