#!/usr/bin/env bash
# ./dev test's summary on recorded runner output: tests that passed only on their second run are
# named, each once, above the totals, which stay the last line.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../dev
source "$here/../../dev"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A failure and a timeout that each passed when run again; not a test that failed twice, nor a
# skipped one.
got=$(ctest_flaky "$here/ctest-with-retries.log" | sort)
want=$'Flaky.FailsThenPasses\nFlaky.TimesOutThenPasses'
[ "$got" = "$want" ] || fail "ctest: got [$got], want [$want]"

got=$(playwright_flaky "$here/playwright-with-retries.json")
want="sample.test.ts › board › flaky once"
[ "$got" = "$want" ] || fail "playwright: got [$got], want [$want]"
[ -z "$(playwright_flaky "$here/missing.json")" ] || fail "a missing report names nothing"

PASSED=7 FAILED=2
note_flaky "Linux" < <(ctest_flaky "$here/ctest-with-retries.log")
note_flaky "Playwright" < <(playwright_flaky "$here/playwright-with-retries.json")
summary=$(print_summary)
want=$'passed only on a second run (3):
  Linux: Flaky.FailsThenPasses
  Linux: Flaky.TimesOutThenPasses
  Playwright: sample.test.ts › board › flaky once
7 passed, 2 failed'
[ "$summary" = "$want" ] || fail "summary: got [$summary], want [$want]"

FLAKY=()
[ "$(print_summary)" = "7 passed, 2 failed" ] || fail "without retries the summary is one line"
echo "ok"
