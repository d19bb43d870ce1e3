# Reads run-chipctl-test.sh's console: the JUnit report of the guest's `tarnwellctl test --all
# --report`, relayed line by line, through Python's XML parser. One test case a card, named for
# its address; the card FAILING alone has a failure, naming the stuck data line; the totals agree.
#
# Usage: batch-report.py CONSOLE FAILING PASSING...
import sys
import xml.etree.ElementTree as ElementTree

console, failing, passing = sys.argv[1], sys.argv[2], sys.argv[3:]
prefix = "BATCHREPORT "
with open(console, encoding="utf-8", errors="replace") as lines:
    report = "\n".join(line[len(prefix):] for line in lines.read().splitlines()
                       if line.startswith(prefix))
if not report:
    sys.exit("the guest relayed no report")
suites = ElementTree.fromstring(report)
cases = suites.findall("./testsuite/testcase")
print(f"--- report parsed by python3's xml.etree: {len(cases)} test cases")
if suites.tag != "testsuites" or (suites.get("tests"), suites.get("failures"), suites.get("errors")) \
        != (str(len(passing) + 1), "1", "0"):
    sys.exit(f"the report's totals are {suites.tag} {suites.attrib}")
got = sorted((case.get("classname"), case.get("name"), case.find("failure") is not None)
             for case in cases)
want = sorted([(failing, "test", True)] + [(address, "test", False) for address in passing])
if got != want:
    sys.exit(f"the report's cases are {got}, not {want}")
failure = suites.find("./testsuite/testcase/failure")
if "data line D5 stuck at 0" not in failure.get("message", ""):
    sys.exit(f"the failure says '{failure.get('message')}'")
print(f"--- one case a card, {failing} alone failing: {failure.get('message')}")
