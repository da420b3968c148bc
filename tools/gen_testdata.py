#!/usr/bin/env python3
"""Writes the six data scripts of the test database, Table1.SQL to Table6.SQL in resources/AppScripts.

The data is made up and fully determined by the seed below, so running this again writes the same files
byte for byte. The scripts are committed; the build only copies them. Run it after changing the data:

    python3 tools/gen_testdata.py [output-folder]

Every line is one INSERT with literal values in SQL that SQLite, Firebird and PostgreSQL all accept: plain
numbers, texts in single quotes, dates as 'YYYY-MM-DD', timestamps as 'YYYY-MM-DD hh:mm:ss', NULL.

The tables (created by the table scripts Tables.SQL):
  Table1  orders; OrderNo runs 1..N in order of OrderDate, the record number the ranged queries select on
  Table2  order lines; key (OrderNo, ItemNo), each line names a part
  Table3  customers; the last NO_ORDER_CUSTOMERS customers have no orders
  Table4  parts; the last NEVER_ORDERED_PARTS parts appear on no order line
  Table5  part categories
  Table6  employees; ReportsTo names the manager, empty for the president
"""
import datetime
import os
import random
import sys

SEED = 20240607

ORDERS = 12000          # Table1
ORDER_LINES = 36000     # Table2, exactly
CUSTOMERS = 1600        # Table3
PARTS = 600             # Table4
NO_ORDER_CUSTOMERS = 40
NEVER_ORDERED_PARTS = 15

FIRST_ORDER_DAY = datetime.date(2023, 1, 2)
LAST_ORDER_DAY = datetime.date(2025, 6, 30)

# ---- word lists -------------------------------------------------------------------------------------------

FIRST_NAMES = [
    "Anna", "Henry", "Olivia", "Yusuf", "Hannah", "Frank", "Maria", "Victor", "Lucia", "David", "Karin", "Simon",
    "Ingrid", "Elena", "Wendy", "Peter", "Sofia", "Lars", "Emma", "Jonas", "Clara", "Marco", "Nina", "Oscar",
    "Paula", "Rafael", "Sara", "Thomas", "Ursula", "Walter", "Zoe", "Anton", "Birgit", "Carlos", "Dorothea",
    "Erik", "Fatima", "George", "Helena", "Ivan", "Julia", "Kevin", "Laura", "Martin", "Nora", "Pierre",
]
LAST_NAMES = [
    "Andersen", "Baker", "Carlsson", "Dubois", "Eriksen", "Fischer", "Garcia", "Hansen", "Ivanova", "Jensen",
    "Keller", "Larsen", "Moreau", "Novak", "Olsen", "Peters", "Quinn", "Richardson", "Schmidt", "Thompson",
    "Unger", "Vogel", "Walsh", "Young", "Zimmermann", "Johnson", "Nilsson", "Lindqvist", "Costa", "Wilson",
    "Anderson", "Jackson", "Petersen", "Meyer", "Rossi", "Kowalski", "Svensson", "Martin", "Bernard", "Weber",
]
COMPANY_PREFIXES = [
    "Northstar", "Quayside", "Falcon", "Silverline", "Harbour", "Oakfield", "Redwood", "Bluewater", "Ironbridge",
    "Summit", "Lakeside", "Granite", "Westgate", "Evergreen", "Riverside", "Crown", "Anchor", "Beacon", "Copper",
    "Meridian", "Pioneer", "Highland", "Coastal", "Union",
]
COMPANY_CORES = [
    "Timber", "Construction", "Trading", "Home Center", "Hardware", "Building Supplies", "Tools", "Joinery",
    "Roofing", "Plumbing", "Electrical", "Garden Supplies", "Workshop", "Property Services", "Maintenance",
    "Interiors", "Marine", "Boat Supplies", "Fixings", "Paints",
]
COMPANY_SUFFIXES = ["AG", "GmbH", "Ltd", "Co", "AS", "AB", "BV", "SA", "Inc", "Oy"]
STREETS = [
    "Market Square", "Church Road", "High Street", "Mill Lane", "Harbour Road", "Bridge Road", "Industrial Way",
    "Station Road", "King Street", "Park Avenue", "Quay Street", "Forest Lane", "Canal Street", "Victoria Road",
]
# country, phone prefix, [(city, area code)]
PLACES = [
    ("Sweden", "+46", [("Gothenburg", "31"), ("Stockholm", "8"), ("Malmo", "40")]),
    ("Poland", "+48", [("Gdansk", "58"), ("Warsaw", "22")]),
    ("Netherlands", "+31", [("Rotterdam", "10"), ("Amsterdam", "20"), ("Utrecht", "30")]),
    ("Norway", "+47", [("Oslo", "22"), ("Bergen", "55")]),
    ("Denmark", "+45", [("Copenhagen", "3"), ("Aarhus", "8")]),
    ("Germany", "+49", [("Hamburg", "40"), ("Munich", "89"), ("Bremen", "421"), ("Cologne", "221")]),
    ("Belgium", "+32", [("Brussels", "2"), ("Antwerp", "3")]),
    ("France", "+33", [("Paris", "1"), ("Lyon", "4"), ("Marseille", "4")]),
    ("United Kingdom", "+44", [("London", "20"), ("Leeds", "113"), ("Bristol", "117")]),
    ("USA", "+1", [("Seattle", "206"), ("Boston", "617"), ("Chicago", "312")]),
    ("Finland", "+358", [("Helsinki", "9"), ("Turku", "2")]),
    ("Ireland", "+353", [("Dublin", "1"), ("Cork", "21")]),
]

# CatNo, name, department, the parts' nouns, how their sizes read
CATEGORIES = [
    (1, "Fasteners", "Hardware", ["Rivet", "Screw", "Bolt", "Anchor", "Washer"], "mm"),
    (2, "Hinges and Brackets", "Hardware", ["Bracket", "Hinge", "Corner Plate", "Shelf Support"], "mm"),
    (3, "Hand Tools", "Tools", ["Chisel", "Hammer", "Screwdriver", "Spanner", "Saw"], "type"),
    (4, "Power Tools", "Tools", ["Drill", "Jigsaw", "Angle Grinder", "Sander"], "watt"),
    (5, "Plumbing", "Building", ["Pipe Clamp", "Valve", "Elbow Joint", "Tap Connector"], "mm"),
    (6, "Electrical", "Building", ["Socket", "Switch", "Junction Box", "Cable Reel"], "type"),
    (7, "Paint", "Finishing", ["Wood Stain", "Primer", "Gloss Paint", "Varnish"], "ml"),
    (8, "Adhesives", "Finishing", ["Epoxy", "Wood Glue", "Sealant", "Contact Cement"], "ml"),
    (9, "Safety", "Workwear", ["Glove", "Goggles", "Ear Defender", "Hard Hat"], "type"),
    (10, "Garden", "Outdoor", ["Sprinkler", "Rake", "Hose Reel", "Pruner"], "type"),
    (11, "Lighting", "Building", ["Torch", "Floodlight", "Work Lamp", "Bulkhead Light"], "watt"),
    (12, "Storage", "Workshop", ["Shelf Unit", "Tool Box", "Parts Bin", "Wall Rack"], "type"),
    (13, "Marine", "Outdoor", ["Cleat", "Shackle", "Fairlead", "Deck Hinge"], "mm"),
    (14, "Abrasives", "Finishing", ["Sanding Disc", "Sanding Sheet", "Flap Wheel", "Wire Brush"], "grit"),
    (15, "Measuring", "Tools", ["Tape Measure", "Spirit Level", "Square", "Caliper"], "type"),
    (16, "Locks", "Hardware", ["Padlock", "Hasp", "Door Lock", "Cam Lock"], "mm"),
]
PART_QUALITIES = ["Brass", "Stainless", "Zinc Plated", "Galvanized", "Standard", "Heavy Duty", "Professional",
                  "Compact", "Waterproof", "Fine", "Corded", "Budget"]

SHIP_VIA = ["UPS", "Freight Forwarder", "Post", "DHL", "FedEx", "Pickup"]
PAY_METHODS = ["Invoice", "Invoice", "Cash", "Credit card", "Prepaid"]
REMARKS = ["Invoice by mail", "Partial delivery accepted", "Deliver before noon", "Deliver to rear entrance",
           "Fragile goods", "Collect at the counter", "Urgent", "Call before delivery", "Leave at reception",
           "Use the customer's carrier account"]
# quantity and its weight: about one line in eight orders ten pieces or more
QUANTITIES = [(1, 26), (2, 22), (3, 12), (4, 10), (5, 10), (6, 8), (10, 5), (12, 3), (20, 2), (25, 1), (50, 1)]
DISCOUNTS = [0, 0, 0, 0, 0, 0, 0, 5, 10, 15]


# ---- value texts ------------------------------------------------------------------------------------------

def text(s):
    return "'" + s.replace("'", "''") + "'" if s is not None else "NULL"


def money(cents):
    if cents is None:
        return "NULL"
    return "%d.%02d" % divmod(cents, 100)


def date(d):
    return "'" + d.isoformat() + "'" if d is not None else "NULL"


def stamp(dt):
    return "'" + dt.strftime("%Y-%m-%d %H:%M:%S") + "'"


def num(n):
    return "NULL" if n is None else str(n)


def insert(table, columns, values):
    return "INSERT INTO %s (%s) VALUES (%s)" % (table, ", ".join(columns), ", ".join(values))


def day_between(rng, first, last):
    return first + datetime.timedelta(days=rng.randint(0, (last - first).days))


# ---- the tables -------------------------------------------------------------------------------------------

def categories():
    cols = ["CatNo", "CatName", "Department"]
    return [insert("Table5", cols, [num(no), text(name), text(dept)]) for no, name, dept, _, _ in CATEGORIES]


def employees(rng):
    """40 employees: the president, three sales managers, 28 sales representatives, eight in the office."""
    cols = ["EmpNo", "FirstName", "LastName", "JobTitle", "ReportsTo", "HireDate", "Salary", "Extension", "City"]
    offices = ["Copenhagen", "Rotterdam", "Lyon", "Hamburg"]
    office_titles = ["Accountant", "Buyer", "Warehouse Manager", "Office Assistant", "Accountant", "Buyer",
                     "IT Administrator", "Office Assistant"]
    rows, reps = [], []
    for emp in range(1, 41):
        first = FIRST_NAMES[(emp * 7) % len(FIRST_NAMES)]
        last = LAST_NAMES[(emp - 1) % len(LAST_NAMES)]
        if emp == 1:
            title, boss, salary = "President", None, 14500000
        elif emp <= 4:
            title, boss, salary = "Sales Manager", 1, 9800000 + rng.randint(0, 24) * 25000
        elif emp <= 32:
            title, boss, salary = "Sales Representative", 2 + emp % 3, 5000000 + rng.randint(0, 60) * 25000
            reps.append(emp)
        else:
            title, boss, salary = office_titles[emp - 33], 1, 4500000 + rng.randint(0, 100) * 25000
        hired = day_between(rng, datetime.date(2005, 1, 1), datetime.date(2022, 12, 31))
        rows.append(insert("Table6", cols, [num(emp), text(first), text(last), text(title), num(boss), date(hired),
                                            money(salary), text(str(200 + emp)), text(offices[emp % 4])]))
    return rows, reps


def customers(rng):
    cols = ["CustNo", "Company", "Contact", "Street", "City", "Country", "Phone", "CreditLimit", "CustomerSince"]
    limits = [500000, 1000000, 2500000, 5000000, 10000000]
    rows = []
    for cust in range(1, CUSTOMERS + 1):
        company = "%s %s %s" % (rng.choice(COMPANY_PREFIXES), rng.choice(COMPANY_CORES), rng.choice(COMPANY_SUFFIXES))
        contact = "%s %s" % (rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES))
        street = "%d %s" % (rng.randint(1, 250), rng.choice(STREETS))
        country, prefix, cities = rng.choice(PLACES)
        city, area = rng.choice(cities)
        phone = "%s %s %03d %04d" % (prefix, area, rng.randint(100, 999), rng.randint(0, 9999))
        since = day_between(rng, datetime.date(2008, 1, 1), datetime.date(2025, 6, 30))
        rows.append(insert("Table3", cols, [num(cust), text(company), text(contact), text(street), text(city),
                                            text(country), text(phone), money(rng.choice(limits)), date(since)]))
    return rows


def parts(rng):
    """Returns the rows and each part's list price in cents."""
    cols = ["PartNo", "PartName", "CatNo", "ListPrice", "UnitCost", "OnHand", "Discontinued"]
    rows, prices = [], {}
    for part in range(1, PARTS + 1):
        cat_no, _, _, nouns, size_kind = CATEGORIES[(part - 1) % len(CATEGORIES)]
        noun = rng.choice(nouns)
        if size_kind == "mm":
            size = "%d mm" % rng.choice([6, 8, 10, 12, 20, 25, 40, 60, 80, 100])
        elif size_kind == "watt":
            size = "%d W" % rng.choice([400, 600, 800, 1000, 1200])
        elif size_kind == "ml":
            size = "%d ml" % rng.choice([50, 250, 500, 1000, 2500])
        elif size_kind == "grit":
            size = "P%d" % rng.choice([40, 80, 120, 180, 240])
        else:
            size = "Type %s" % rng.choice("ABCD")
        name = "%s %s %s" % (rng.choice(PART_QUALITIES), noun, size)
        price = rng.randint(150, 25000)
        cost = price * rng.randint(45, 75) // 100
        on_hand = rng.choice([0, 0, 5, 12, 25, 40, 60, 100, 250, 500])
        discontinued = 1 if rng.random() < 0.05 else 0
        prices[part] = price
        rows.append(insert("Table4", cols, [num(part), text(name), num(cat_no), money(price), money(cost),
                                            num(on_hand), num(discontinued)]))
    return rows, prices


def line_counts(rng):
    """Lines per order, 1 to 6, adding up to exactly ORDER_LINES."""
    counts = [rng.randint(1, 5) for _ in range(ORDERS)]
    total = sum(counts)
    while total != ORDER_LINES:
        i = rng.randrange(ORDERS)
        if total > ORDER_LINES and counts[i] > 1:
            counts[i] -= 1
            total -= 1
        elif total < ORDER_LINES and counts[i] < 6:
            counts[i] += 1
            total += 1
    return counts


def orders(rng, reps, prices):
    order_cols = ["OrderNo", "CustNo", "EmpNo", "OrderDate", "ShipDate", "ShipVia", "Status", "PayMethod",
                  "ItemsTotal", "Freight", "Remarks", "EnteredAt"]
    line_cols = ["OrderNo", "ItemNo", "PartNo", "Qty", "UnitPrice", "DiscountPct"]
    # Some customers order far more often than others; the last ones have not ordered yet.
    buyers = list(range(1, CUSTOMERS - NO_ORDER_CUSTOMERS + 1))
    buyer_weights = [rng.random() ** 3 + 0.02 for _ in buyers]
    sold = list(range(1, PARTS - NEVER_ORDERED_PARTS + 1))
    part_weights = [rng.random() ** 2 + 0.05 for _ in sold]
    qty_values = [q for q, _ in QUANTITIES]
    qty_weights = [w for _, w in QUANTITIES]
    counts = line_counts(rng)
    days = (LAST_ORDER_DAY - FIRST_ORDER_DAY).days + 1
    open_from = LAST_ORDER_DAY - datetime.timedelta(days=30)

    order_rows, line_rows = [], []
    for i in range(ORDERS):
        order_no = i + 1
        ordered = FIRST_ORDER_DAY + datetime.timedelta(days=i * days // ORDERS)
        cust = rng.choices(buyers, buyer_weights)[0]
        emp = rng.choice(reps)
        ship_via = rng.choice(SHIP_VIA)
        pay = rng.choice(PAY_METHODS)
        roll = rng.random()
        if roll < 0.03:
            status, shipped = "Cancelled", None
        elif ordered >= open_from and roll < 0.6:
            status, shipped = "Open", None
        else:
            status = "Shipped"
            shipped = min(ordered + datetime.timedelta(days=rng.randint(1, 10)), LAST_ORDER_DAY)
        freight = 0 if ship_via == "Pickup" else rng.randint(400, 6000)
        remark = rng.choice(REMARKS) if rng.random() < 0.1 else None
        entered = datetime.datetime.combine(ordered, datetime.time(8)) + datetime.timedelta(
            seconds=rng.randint(0, 10 * 3600 - 1))

        total = 0
        chosen = set()
        for item in range(1, counts[i] + 1):
            part = rng.choices(sold, part_weights)[0]
            while part in chosen:
                part = rng.choices(sold, part_weights)[0]
            chosen.add(part)
            qty = rng.choices(qty_values, qty_weights)[0]
            price = prices[part] if rng.random() >= 0.1 else prices[part] * 9 // 10
            discount = rng.choice(DISCOUNTS)
            total += (price * qty * (100 - discount) + 50) // 100
            line_rows.append(insert("Table2", line_cols, [num(order_no), num(item), num(part), num(qty),
                                                          money(price), num(discount)]))
        order_rows.append(insert("Table1", order_cols, [
            num(order_no), num(cust), num(emp), date(ordered), date(shipped), text(ship_via), text(status),
            text(pay), money(total), money(freight), text(remark), stamp(entered)]))
    return order_rows, line_rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "AppScripts")
    rng = random.Random(SEED)
    table5 = categories()
    table6, reps = employees(rng)
    table3 = customers(rng)
    table4, prices = parts(rng)
    table1, table2 = orders(rng, reps, prices)
    tables = [table1, table2, table3, table4, table5, table6]
    for n, rows in enumerate(tables, start=1):
        with open(os.path.join(out, "Table%d.SQL" % n), "w", encoding="ascii", newline="\n") as f:
            for row in rows:
                f.write(row + "\n")
    total = sum(len(rows) for rows in tables)
    assert len(table1) >= 10000 and total >= 50000, "too few records"
    print("records: " + ", ".join("Table%d %d" % (n, len(r)) for n, r in enumerate(tables, start=1))
          + ", in all %d" % total)


if __name__ == "__main__":
    main()
