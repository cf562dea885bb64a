# Sourced by the scripts: which Windows bitnesses this machine runs under Wine,
# the cross toolchain of each, and one-line failures.

WINE32=/usr/lib/wine/wine
WINE64=/usr/lib/wine/wine64

# Prints "SCRIPT: MESSAGE" on standard error and ends the script.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# The CMake toolchain file of the MinGW cross build of a bitness (32 or 64).
mingw_toolchain() {
    if [ "$1" = 32 ]; then echo cmake/mingw-i686.cmake; else echo cmake/mingw-x86_64.cmake; fi
}

# The Wine loader of a bitness. /usr/bin/wine starts the 32-bit loader
# whenever 32-bit Wine is installed, whatever the program, so 64-bit programs
# need theirs named.
wine_loader() {
    if [ "$1" = 32 ]; then echo "$WINE32"; else echo "$WINE64"; fi
}

# Why 32-bit Wine cannot run here; prints nothing when it can.
why_no_wine32() {
    if [ ! -x "$WINE32" ]; then
        echo "32-bit Wine ($WINE32) is not installed: run scripts/setup"
        return
    fi
    local status=0
    "$WINE32" --version >/dev/null 2>&1 || status=$?
    if [ "$status" = 126 ]; then
        echo "this machine's kernel cannot run 32-bit programs ($WINE32: Exec format error)"
    elif [ "$status" != 0 ]; then
        echo "32-bit Wine ($WINE32) fails to start (exit status $status)"
    fi
}

# Sets WINE_BITS to the bitnesses to run under Wine ("32 64" or "64", or "32"
# when TABTEST_BITS asks for it) and BITS_SAID to one line that says so and,
# for a bitness left out, why. TABTEST_BITS=32 or 64 restricts the run to that
# bitness; 32 where it cannot run is an error.
find_wine_bits() {
    "$WINE64" --version >/dev/null 2>&1 ||
        fail "64-bit Wine ($WINE64) does not start: run scripts/setup (Debian package wine64)"
    local why32
    why32=$(why_no_wine32)
    case ${TABTEST_BITS:-} in
        "")
            if [ -z "$why32" ]; then
                WINE_BITS="32 64"
                BITS_SAID="the 32-bit and the 64-bit build"
            else
                WINE_BITS=64
                BITS_SAID="the 64-bit build only: $why32"
            fi ;;
        64)
            WINE_BITS=64
            BITS_SAID="the 64-bit build only, as TABTEST_BITS=64 asks" ;;
        32)
            [ -z "$why32" ] || fail "TABTEST_BITS=32, but $why32"
            WINE_BITS=32
            BITS_SAID="the 32-bit build only, as TABTEST_BITS=32 asks" ;;
        *)
            fail "TABTEST_BITS=$TABTEST_BITS: use 32 or 64, or leave it unset for every bitness this machine runs" ;;
    esac
}

# Sets BITS to the build a script runs: REQUESTED (32 or 64) if given, else
# TABTEST_BITS if set, otherwise 32 where this machine runs it, else 64. Prints
# one line saying which and why; requesting 32 where it cannot run is an error.
choose_bits() {
    local requested=${1:-${TABTEST_BITS:-}} why32
    why32=$(why_no_wine32)
    case $requested in
        "")
            if [ -z "$why32" ]; then
                BITS=32
                echo "$(basename "$0"): the 32-bit build (the main product)"
            else
                BITS=64
                echo "$(basename "$0"): the 64-bit build, as $why32"
            fi ;;
        32)
            [ -z "$why32" ] || fail "the 32-bit build cannot run here: $why32; use --bits 64"
            BITS=32
            echo "$(basename "$0"): the 32-bit build, as asked" ;;
        64)
            BITS=64
            echo "$(basename "$0"): the 64-bit build, as asked" ;;
        *)
            fail "bitness $requested: use 32 or 64" ;;
    esac
}
