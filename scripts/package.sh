#!/usr/bin/env bash
# Packages the shipped folder (the win32 build: Velorin.exe, Brisquet.exe, Readme.txt under
# Velorin/) as dist/Velorin-<version>-win32.zip and proves what we claim of it:
#   - a second build in a fresh directory elsewhere gives the same programs and the same ZIP;
#   - the ZIP holds exactly the three files, the readme in code page 932 with CRLF;
#   - the programs import only system DLLs of Windows (no MinGW run-time DLL).
# Prints the sizes and imports of both programs and a short summary.
#
#   scripts/package.sh           configure and build the win32 preset first
#   scripts/package.sh --built   the win32 build is already up to date
# Directories (defaults in brackets): VELORIN_PKG_BUILD [build/win32], VELORIN_PKG_REPRO_BUILD
# [build/win32-repro, emptied first], VELORIN_PKG_DIST [dist].
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD

built=0
case ${1:-} in
    --built) built=1 ;;
    "") ;;
    *) echo "usage: $0 [--built]" >&2; exit 2 ;;
esac

build=$(realpath -m "${VELORIN_PKG_BUILD:-$root/build/win32}")
repro=$(realpath -m "${VELORIN_PKG_REPRO_BUILD:-$root/build/win32-repro}")
dist=$(realpath -m "${VELORIN_PKG_DIST:-$root/dist}")
if [[ $repro == "$build" || $repro == / || $repro == "$root" ]]; then
    echo "package: the second build needs a directory of its own (VELORIN_PKG_REPRO_BUILD)" >&2
    exit 2
fi

# The only DLLs the programs may import: Windows' own, as the programs import them today.
allowed_dlls=(ADVAPI32.DLL COMCTL32.DLL GDI32.DLL IMM32.DLL KERNEL32.DLL MSVCRT.DLL OLE32.DLL
              SETUPAPI.DLL SHELL32.DLL USER32.DLL)
programs=(Velorin.exe Brisquet.exe)
expected_files=(Velorin/Brisquet.exe Velorin/Readme.txt Velorin/Velorin.exe)
objdump=i686-w64-mingw32-objdump
# The ZIP's DOS times are local times.
export TZ=UTC

start=$SECONDS
failures=()
fail() { echo "FAIL: $*"; failures+=("$*"); }

# The preset's build keeps the preset's output folder; any other folder gets its own.
configure() {
    local dir=$1 args=(--preset win32 -B "$1")
    [[ $dir == "$root/build/win32" ]] || args+=(-DVELORIN_DIST_DIR="$dir/dist")
    cmake "${args[@]}" >/dev/null
}

# Runs cpack in a build directory and prints the path of the ZIP it made.
package() {
    local dir=$1 name
    name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
    [[ -n $name ]] || { echo "package: no CPack configuration in $dir" >&2; return 1; }
    rm -rf "$dir/_CPack_Packages" "$dir/$name.zip"
    (cd "$dir" && cpack -G ZIP >/dev/null)
    echo "$dir/$name.zip"
}

if ((!built)); then
    echo "== build win32 ($build)"
    configure "$build"
    cmake --build "$build"
fi
echo "== package"
zip=$(package "$build")
shipped=$dist/$(basename "$zip")
echo "$zip"

echo "== second build in a fresh directory ($repro)"
rm -rf "$repro"
configure "$repro"
if ! cmake --build "$repro" --target Velorin Brisquet velorin_readme >"$repro/build.log" 2>&1; then
    tail -n 30 "$repro/build.log"
    echo "package: the second build failed (log: $repro/build.log)" >&2
    exit 1
fi
zip2=$(package "$repro")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/1" "$work/2"
(cd "$work/1" && cmake -E tar xf "$zip")
(cd "$work/2" && cmake -E tar xf "$zip2")

echo "== same bytes twice"
for program in "${programs[@]}"; do
    if cmp "$work/1/Velorin/$program" "$work/2/Velorin/$program"; then
        echo "$program: identical"
    else
        fail "$program differs between the two builds"
    fi
done
if cmp "$zip" "$zip2"; then
    echo "$(basename "$zip"): identical"
else
    fail "the two ZIPs differ"
fi

echo "== contents"
cmake -E tar tvf "$zip"
mapfile -t files < <(cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
if [[ "${files[*]}" != "${expected_files[*]}" ]]; then
    fail "the ZIP holds '${files[*]}', not '${expected_files[*]}'"
fi
readme=$work/1/Velorin/Readme.txt
if [[ -f $readme ]]; then
    if sed 's/$/\r/' packaging/readme-ja.txt | iconv -f UTF-8 -t CP932 | cmp -s - "$readme" &&
       iconv -f CP932 -t UTF-8 "$readme" | sed 's/\r$//' | cmp -s - packaging/readme-ja.txt; then
        echo "Readme.txt: code page 932, CRLF, converts back to packaging/readme-ja.txt"
    else
        fail "Readme.txt is not packaging/readme-ja.txt in code page 932 with CRLF"
    fi
fi

echo "== sizes and imports (i686)"
declare -A sizes imports
for program in "${programs[@]}"; do
    exe=$work/1/Velorin/$program
    [[ -f $exe ]] || continue
    sizes[$program]=$(stat -c %s "$exe")
    mapfile -t dlls < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    imports[$program]="${dlls[*]}"
    printf '%-13s %9d bytes  %7.1f KiB\n' "$program" "${sizes[$program]}" \
        "$(echo "${sizes[$program]}" | awk '{ print $1 / 1024 }')"
    echo "  imports: ${dlls[*]}"
    for dll in "${dlls[@]}"; do
        upper=${dll^^}
        if [[ " ${allowed_dlls[*]} " != *" $upper "* ]]; then
            fail "$program imports $dll, which is not a system DLL of Windows"
        fi
    done
done

echo "== summary"
for program in "${programs[@]}"; do
    echo "$program: ${sizes[$program]:-?} bytes; imports ${imports[$program]:-?}"
done
echo "time:      $((SECONDS - start)) s"
# Only a package that passed every check lands in dist/.
rm -f "$shipped"
if ((${#failures[@]})); then
    echo "packaging FAILED: ${#failures[@]} problem(s); nothing put in $dist"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
mkdir -p "$dist"
cp "$zip" "$shipped"
echo "package:   $shipped ($(stat -c %s "$shipped") bytes)"
echo "packaging OK: reproducible, three files, system DLLs only"
