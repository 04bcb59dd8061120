# Sourced by test scripts. An upper bound on a duration, stretched as the test programs
# stretch theirs (tests/support/TimeLimits.h): by BRINDLECOVE_TEST_TIME_FACTOR when set, else
# by one plus the load average per processor.
stretched_ms() {
    awk -v ms="$1" -v chosen="${BRINDLECOVE_TEST_TIME_FACTOR:-}" -v cpus="$(nproc)" \
        '{ factor = chosen + 0 >= 1 ? chosen : 1 + $1 / cpus; printf "%d\n", ms * factor + 0.999 }' /proc/loadavg
}
