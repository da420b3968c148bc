SELECT CustNo, Contact, Company, Phone
FROM Table3
WHERE UPPER(Contact) LIKE '%SON%'
ORDER BY Contact, CustNo
