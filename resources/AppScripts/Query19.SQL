SELECT e.EmpNo, e.FirstName, e.LastName, e.JobTitle, m.LastName AS Manager
FROM Table6 e
  LEFT JOIN Table6 m ON m.EmpNo = e.ReportsTo
ORDER BY e.LastName, e.FirstName
