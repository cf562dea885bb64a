# End-to-end tests: Python modules that run a Windows build of tabtest under
# Wine (see README.md in this folder). Each module gets its own X server and
# Wine prefix, so modules may run in parallel.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TABTEST_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

# add_e2e_test(NAME SCRIPT): registers tests/e2e/SCRIPT as test e2e.winBITS.NAME
# for each bitness in TABTEST_WINE_BITS.
# The bitnesses this machine runs, for the tests that run a program of the
# other bitness too: "32,64", "64".
string(REPLACE ";" "," TABTEST_WINE_BITS_LIST "${TABTEST_WINE_BITS}")

function(add_e2e_test name script)
  foreach(bits ${TABTEST_WINE_BITS})
    set(test e2e.win${bits}.${name})
    add_test(NAME ${test} COMMAND Python3::Interpreter ${TABTEST_E2E_DIR}/${script})
    set_tests_properties(${test} PROPERTIES
      LABELS "e2e;win${bits}"
      TIMEOUT 900
      ENVIRONMENT "TABTEST_BITS=${bits};TABTEST_WIN_DIR=${TABTEST_BUILD_DIR}/win${bits};TABTEST_WINE_CACHE=${CMAKE_BINARY_DIR}/wine;TABTEST_WINE_BITS=${TABTEST_WINE_BITS_LIST}")
  endforeach()
endfunction()

add_e2e_test(windows_units test_windows_units.py)
add_e2e_test(dialog test_dialog.py)
add_e2e_test(sizes test_sizes.py)
add_e2e_test(faults test_faults.py)
add_e2e_test(pen test_pen.py)
add_e2e_test(report test_report.py)
add_e2e_test(pentest test_pentest.py)
add_e2e_test(placement test_placement.py)
add_e2e_test(doubleclick test_doubleclick.py)
# Against Wine's own driver, on Xorg with the xtablet stylus and eraser.
add_e2e_test(wine_dialog test_wine_dialog.py)
add_e2e_test(wine_report test_wine_report.py)
add_e2e_test(wine_pentest test_wine_pentest.py)
add_e2e_test(wine_monitors test_wine_monitors.py)
