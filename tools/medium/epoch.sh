#!/usr/bin/env bash
# Sourced by the medium's shell tools. SOURCE_DATE_EPOCH dates every file,
# signature and bill on the medium; a value that is not a date is refused
# before anything is made, rather than becoming 1970 in one tool and a
# failure in the next. Usage: check_epoch TOOL_NAME

# The form `date +%s` prints, up to the end of year 9999 (the image's
# volume dates have four digits for the year).
check_epoch() {
    local value=${SOURCE_DATE_EPOCH:-}
    [[ -z $value ]] && return 0
    if [[ ! $value =~ ^(0|[1-9][0-9]{0,11})$ ]] || ((value > 253402300799)); then
        echo "$1: SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (0 to 253402300799), not $(printf %q "$value")" >&2
        exit 1
    fi
}
