# Sourced by the scripts that run test cases by name:
#   require_selected RUN PROGRAM FILTER [GTEST-FLAG...]
# ends the script with 1 when FILTER selects no test case of PROGRAM (run
# through RUN, the Wine wrapper), so that a renamed test cannot leave its
# script passing with nothing run.
require_selected() {
  _run=$1 _program=$2 _filter=$3
  shift 3
  # Cases are listed indented under their suite.
  _count=$("$_run" "$_program" --gtest_list_tests --gtest_filter="$_filter" "$@" 2>/dev/null |
    grep -c '^  [A-Za-z_]' || true)
  if [ "${_count:-0}" -eq 0 ]; then
    echo "no test case of $_program matches $_filter" >&2
    exit 1
  fi
}
