#!/usr/bin/env bash
# Makes the Windows package arcavex-VERSION-windows-x64.zip (VERSION is the project's version
# in CMake) in the Windows build folder: arcavex.exe and arcavex-tps.exe without their debugging
# information, and README.txt, the README with Windows line ends. The build folder is configured
# as build-windows.sh configures it, and both programs are brought up to date first. Fails
# when a program needs a DLL that Windows does not have itself, as the package holds none.
# Usage: scripts/package-windows.sh [build folder]   (default: build-windows)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$top/build-windows}")

"$top/scripts/build-windows.sh" --configure-only "$build"
cmake --build "$build" --parallel "$(nproc)" --target arcavex arcavex-tps

# The DLLs every Windows has: the C runtime and the system's own libraries.
system_dll='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|advapi32|ole32|oleaut32|uxtheme|version|ws2_32|bcrypt|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
programs=("$build/arcavex.exe" "$build/arcavex-tps.exe")
for program in "${programs[@]}"; do
    while IFS= read -r dll; do
        if ! grep -qiE "$system_dll" <<<"$dll"; then
            echo "package-windows.sh: $(basename "$program") needs $dll, which Windows lacks" >&2
            exit 1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=$build/arcavex-$version-windows-x64.zip
staging=$build/package
rm -rf "$staging" "$package"
mkdir -p "$staging"
# The debugging information stays in the build folder's programs.
for program in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$staging/$(basename "$program")" "$program"
done
sed 's/$/\r/' "$top/README.md" >"$staging/README.txt"
(cd "$staging" && zip -q -X "$package" arcavex.exe arcavex-tps.exe README.txt)
rm -rf "$staging"
unzip -l "$package"
echo "wrote $package"
