# Reads run-ctl-test.sh's console: every --json line tarnwellctl wrote, relayed by ctlguest,
# through Python's JSON parser; the list tells the two model cards apart by address and method, as
# the kernel bound them, and the memory test passed with the words put back.
import json
import sys

prefix = "CTLTEST JSON "
with open(sys.argv[1], encoding="utf-8", errors="replace") as console:
    objects = [json.loads(line[len(prefix):]) for line in console.read().splitlines()
               if line.startswith(prefix)]
print(f"--- {len(objects)} --json lines parsed by python3's json")
cards = sorted((o for o in objects if "library" in o and o["address"] in ("0000:00:03.0", "0000:00:04.0")),
             key=lambda o: o["card"])
want = [(0, "0000:00:03.0", "vfio", "vfio-pci"), (1, "0000:00:04.0", "resource files", None)]
got = [(o["card"], o["address"], o["method"], o["driver"]) for o in cards]
if got != want:
    sys.exit(f"the cards listed as {got}, not {want}")
for o in cards:
    if o["region"] != 3 or o["subsystem"] is None or o["revision"] is None:
        sys.exit(f"a list line lacks its fields: {o}")
print("--- list: the cards told apart by address and method:", got)
tests = [o for o in objects if "result" in o]
if [t["result"] for t in tests] != ["pass"] or tests[0]["restored"] is not True:
    sys.exit(f"the --json memory test said {tests}")
