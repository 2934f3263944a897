#!/usr/bin/env python3
"""Judges a GoogleTest run by its XML report, not by the program's exit status (which Wine may lose).

Usage: judge_gtest_report.py REPORT.xml TEST-LIST.txt

TEST-LIST.txt is the program's --gtest_list_tests output. The run passes when the report exists (a
program that crashed wrote none), names exactly the listed tests, and every one of them ran to the
end without a failure; only a test disabled by its name may be left out of the run.
"""
import sys
import xml.etree.ElementTree as ElementTree


def listed_tests(path):
    tests, suite = [], None
    with open(path, encoding="utf-8", errors="replace") as listing:
        for line in listing:
            line = line.rstrip("\r\n")
            if not line.strip():
                continue
            name = line.split("  #", 1)[0].strip()  # "  # GetParam() = ..." follows parameterised names
            if line.startswith(" "):
                if suite is not None:
                    tests.append(suite + name)
            else:
                suite = name
    return tests


def disabled(full_name):
    suite, _, test = full_name.partition(".")
    return suite.startswith("DISABLED_") or test.startswith("DISABLED_")


def main():
    report_path, list_path = sys.argv[1], sys.argv[2]
    expected = listed_tests(list_path)
    try:
        report = ElementTree.parse(report_path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"no usable test report ({error}): the test program ended before writing it")
        return 1

    problems, seen = [], []
    for case in report.iter("testcase"):
        full_name = f"{case.get('classname')}.{case.get('name')}"
        seen.append(full_name)
        if case.find("failure") is not None or case.find("error") is not None:
            problems.append(f"{full_name}: failed")
        elif case.get("status") != "run" or case.get("result", "completed") != "completed":
            if not disabled(full_name):
                problems.append(f"{full_name}: not run to the end ({case.get('status')}, {case.get('result')})")

    if not expected:
        problems.append("the test program listed no tests")
    if len(seen) != len(expected) or sorted(seen) != sorted(expected):
        missing = sorted(set(expected) - set(seen))
        extra = sorted(set(seen) - set(expected))
        problems.append(f"the report holds {len(seen)} tests, the program lists {len(expected)}"
                        + (f"; missing: {', '.join(missing)}" if missing else "")
                        + (f"; not listed: {', '.join(extra)}" if extra else ""))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(seen)} tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
