SELECT c.CustNo, c.Company, c.City, c.Country
FROM Table3 c
WHERE c.CustNo IN (SELECT o.CustNo
                   FROM Table1 o
                     JOIN Table2 l ON l.OrderNo = o.OrderNo
                     JOIN Table4 p ON p.PartNo = l.PartNo
                   WHERE p.CatNo = 4)
ORDER BY c.Company
