#!/usr/bin/env bash
# Checks the #include lines against the layers of ARCHITECTURE.md:
#
#   platform <- texts <- core <- acquisition project mapview planning analysis export <- app
#
# A file may include its own folder and the folders of lower layers; between
# subsystems only the arrows in ALLOWED_ARROWS. Outside app/ (and outside the
# GUI's tests) no Qt Widgets or Print Support header is included. model/ and
# platform/geodll/ are the run-time libraries: they include nothing of Dorv.
# The tests of a folder follow that folder's rule. Prints every offending
# line and exits 1 when there is one.
#
# Usage: scripts/check-layers.sh [root]   (default: the repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

declare -A LAYER=(
  [platform]=0 [texts]=1 [core]=2
  [acquisition]=3 [project]=3 [mapview]=3 [planning]=3 [analysis]=3 [export]=3
  [app]=4)
# Subsystem -> subsystem uses that stay, each one-way (reasons in ARCHITECTURE.md).
ALLOWED_ARROWS=("project>acquisition" "mapview>acquisition" "export>mapview" "analysis>project" "analysis>acquisition")
# Folders that hold no library code; nothing of a library includes them.
OTHER_FOLDERS=(model tools tests bench)

# The folder whose rule a test folder follows; test folders not listed
# (app, view, watchdog, trial: the GUI's; model, geodll: the run-time libraries';
# support) are not checked.
declare -A TEST_RULE=(
  [platform]=platform [texts]=texts [core]=core
  [acquisition]=acquisition [network]=acquisition [project]=project [mapview]=mapview
  [planning]=planning [analysis]=analysis [export]=export)

# Class headers of Qt Widgets and Qt Print Support, from the installed Qt
# when it can be found, else the common ones.
widget_headers=()
qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)
for dir in "$qt_headers" /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6; do
  if [[ -n $dir && -d $dir/QtWidgets ]]; then
    for module in QtWidgets QtPrintSupport; do
      [[ -d $dir/$module ]] || continue
      while IFS= read -r name; do widget_headers+=("$name"); done \
        < <(find "$dir/$module" -maxdepth 1 -type f -name 'Q*' ! -name '*.h' -printf '%f\n')
    done
    break
  fi
done
if ((${#widget_headers[@]} == 0)); then
  widget_headers=(QtWidgets QtPrintSupport QWidget QApplication QDialog QMainWindow QMessageBox
    QPushButton QLabel QLineEdit QComboBox QCheckBox QRadioButton QGroupBox QListWidget QTableWidget
    QTreeWidget QPlainTextEdit QTextEdit QSpinBox QDoubleSpinBox QSlider QScrollArea QMenu QMenuBar
    QToolBar QStatusBar QLayout QBoxLayout QHBoxLayout QVBoxLayout QGridLayout QFormLayout
    QDialogButtonBox QFileDialog QColorDialog QInputDialog QProgressBar QTabWidget QStackedWidget
    QSplitter QFrame QAbstractButton QDateEdit QTimeEdit QDateTimeEdit QPrinter QPrintDialog
    QPrintPreviewDialog QStyle QToolButton QShortcut)
fi
declare -A IS_WIDGET_HEADER=()
for name in "${widget_headers[@]}"; do IS_WIDGET_HEADER[$name]=1; done

failures=0
fail()
{
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

arrow_allowed()
{
  local arrow
  for arrow in "${ALLOWED_ARROWS[@]}"; do
    [[ $arrow == "$1>$2" ]] && return 0
  done
  return 1
}

# check_line <rule folder> <where> <included path> <quoted: 1/0>
check_line()
{
  local rule=$1 where=$2 target=$3 quoted=$4
  if ((quoted == 0)); then
    local name=${target##*/}
    if [[ $rule != app && -n ${IS_WIDGET_HEADER[$name]:-} ]]; then
      fail "$where" "<$target> is a Qt Widgets header; only app/ uses Qt Widgets"
    fi
    return 0
  fi
  [[ $target == */* ]] || return 0
  local top=${target%%/*}
  if [[ $rule == model || $rule == geodll ]]; then
    local own=model
    [[ $rule == geodll ]] && own=platform/geodll
    if [[ $target != "$own/"* && ( -n ${LAYER[$top]:-} || $top == tools || $top == bench ) ]]; then
      fail "$where" "\"$target\": the run-time library $own/ includes nothing of Dorv"
    fi
    return 0
  fi
  local other
  for other in "${OTHER_FOLDERS[@]}"; do
    if [[ $top == "$other" && ! ($top == tests && $where == tests/*) ]]; then
      fail "$where" "\"$target\": $rule/ may not include $other/"
      return 0
    fi
  done
  [[ -n ${LAYER[$top]:-} ]] || return 0
  [[ $top == "$rule" ]] && return 0
  local mine=${LAYER[$rule]} theirs=${LAYER[$top]}
  if ((theirs < mine)); then
    return 0
  fi
  if ((theirs == mine)) && arrow_allowed "$rule" "$top"; then
    return 0
  fi
  fail "$where" "\"$target\": $rule/ may not include $top/ (see ARCHITECTURE.md)"
}

# check_files <rule folder> <files...>
check_files()
{
  local rule=$1
  shift
  (($# > 0)) || return 0
  local file line text target
  while IFS= read -r hit; do
    file=${hit%%:*}
    hit=${hit#*:}
    line=${hit%%:*}
    text=${hit#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      check_line "$rule" "$file:$line" "${BASH_REMATCH[1]}" 1
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      check_line "$rule" "$file:$line" "${BASH_REMATCH[1]}" 0
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include' "$@" || true)
}

shopt -s nullglob extglob globstar
sources_of()
{
  local dir=$1
  local files=("$dir"/**/*.@(h|hpp|c|cpp))
  if [[ $dir == platform ]]; then
    local kept=() f
    for f in "${files[@]}"; do [[ $f == platform/geodll/* ]] || kept+=("$f"); done
    files=("${kept[@]}")
  fi
  ((${#files[@]} == 0)) || printf '%s\n' "${files[@]}"
}

for folder in "${!LAYER[@]}"; do
  mapfile -t files < <(sources_of "$folder")
  check_files "$folder" "${files[@]}"
done
mapfile -t files < <(sources_of model)
check_files model "${files[@]}"
mapfile -t files < <(sources_of platform/geodll)
check_files geodll "${files[@]}"
for folder in "${!TEST_RULE[@]}"; do
  [[ -d tests/$folder ]] || continue
  mapfile -t files < <(sources_of "tests/$folder")
  check_files "${TEST_RULE[$folder]}" "${files[@]}"
done

if ((failures > 0)); then
  echo "check-layers: $failures include(s) against the direction of ARCHITECTURE.md" >&2
  exit 1
fi
echo "check-layers: every include follows the layers"
