#!/bin/bash
# Builds the Debian package from the already built tree into a temporary folder and checks it:
# the file list, the control fields, lintian (no errors), the AppStream metadata, the desktop
# entry, the manual pages, the programs inside, and the bash completion; that the manual page
# and the completion name every command and option varnhold-cli knows; and that the completion
# takes the formats of export --as from the program.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/varnhold-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$work/varnhold_${version}_amd64.deb
[[ -f $deb ]] || { ls "$work" >&2; echo "no $deb" >&2; exit 1; }

# Every file and link the package holds, and nothing else.
dpkg-deb --fsys-tarfile "$deb" | tar -t --no-recursion -v |
    awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort >"$work/files"
if ! diff -u "$source/tests/package_files.txt" "$work/files"; then
    fail "the package's files differ from tests/package_files.txt (- expected, + found)"
fi

# The control fields: the project's version, and dependencies dpkg-shlibdeps found.
[[ $(dpkg-deb -f "$deb" Package) == varnhold ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "AppStream metadata not valid"
desktop-file-validate "$root/usr/share/applications/varnhold.desktop" ||
    fail "desktop entry not valid"
for page in varnhold varnhold-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "manual page $page: $warnings"
done
zcat "$root/usr/share/doc/varnhold/changelog.gz" | head -1 | grep -q "^varnhold ($version) " ||
    fail "the changelog's last entry is not version $version"

# The stripped programs from the package still run and tell their version.
[[ $("$root/usr/bin/varnhold-cli" --version | head -n 1) == "varnhold-cli $version" ]] ||
    fail "varnhold-cli --version"
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/varnhold" --version | head -n 1) == "varnhold $version" ]] ||
    fail "varnhold --version"
"$root/usr/bin/varnhold-cli" --version | grep -q "^License GPLv3+: GNU GPL version 3 or later" ||
    fail "varnhold-cli --version names no licence"

# The bash completion offers commands and options as bash-completion runs it.
completion=$root/usr/share/bash-completion/completions/varnhold-cli
complete_words() {
    bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && shift &&
        COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && COMP_LINE="$*" && COMP_POINT=${#COMP_LINE} &&
        _varnhold_cli && printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completion" "$@"
}
check_completion() {
    local expected=$1 found
    shift
    found=$(complete_words "$@")
    [[ $found == "$expected" ]] || fail "completion of '$*': '$found', expected '$expected'"
}
check_completion "info install " varnhold-cli i
check_completion "--overwrite " varnhold-cli install --ov
check_completion "always ask never " varnhold-cli export --overwrite ""
check_completion "--all --help --json " varnhold-cli where -

# The formats export --as takes come from varnhold-cli's table of them, through its help: the
# completion offers what the packaged program lists, and a program listing others gets those.
listed=$("$root/usr/bin/varnhold-cli" export --help |
    sed -n 's/^ *--as FORMAT:{\([^}]*\)}.*/\1/p' | tr ',' '\n' | sort | tr '\n' ' ')
[[ -n $listed ]] || fail "varnhold-cli export --help lists no formats for --as"
found=$(PATH=$root/usr/bin:$PATH complete_words varnhold-cli export --as "")
[[ $found == "$listed" ]] || fail "completion of --as: '$found', the program lists '$listed'"
mkdir "$work/other-formats"
printf '#!/bin/sh\necho "  --as FORMAT:{gamma,alpha}  Pack"\n' >"$work/other-formats/varnhold-cli"
chmod +x "$work/other-formats/varnhold-cli"
found=$(PATH=$work/other-formats:$PATH complete_words varnhold-cli export --as "")
[[ $found == "alpha gamma " ]] || fail "completion of --as does not ask the program: '$found'"

# Every command and option varnhold-cli knows is in its manual page and its completion.
cli=$root/usr/bin/varnhold-cli
page=$(zcat "$root/usr/share/man/man1/varnhold-cli.1.gz")
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' <<<"$page")
options_of() { "$cli" "$@" --help | grep -oE '^  (-[a-z],)?--[a-z-]+' | sed 's/^ *\(-[a-z],\)\?//'; }
commands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | grep -oE '^  [a-z]+')
[[ -n $commands ]] || fail "varnhold-cli --help lists no commands"
for command in $commands; do
    grep -qx "\.B varnhold\\\\-cli $command" <<<"$synopsis" || fail "manual page's synopsis lacks $command"
    grep -q "local commands=.*\b$command\b" "$completion" || fail "completion lacks the command $command"
    for option in $(options_of "$command"); do
        [[ $page == *"${option//-/\\-}"* ]] || fail "manual page lacks $command $option"
        grep -qE "^ *([a-z]+ \| )*$command( \| [a-z]+)*\) options=.*$option( |\")" "$completion" ||
            fail "completion lacks $command $option"
    done
done

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package $deb: files, control, lintian, AppStream, desktop entry, manual pages, programs, completion checked"
