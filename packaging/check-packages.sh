#!/usr/bin/env bash
# Builds the three Debian packages from a build folder and checks them as Debian would:
# lintian (no errors, no warnings), hardening-check on every program, the unit's exposure
# under systemd-analyze security, the desktop entry and the AppStream file; then, as root on a
# machine where none of them is installed yet, installs them, runs kiekjesbode-lab from its
# packaged configuration as its own user, removes and purges them (once keeping the orders,
# once removing them as debconf was told).
# Usage: check-packages.sh <cpack> <build folder>
# Exit 77 (skipped) with the reason when a tool is missing.
set -euo pipefail
cpack=$1 build=$2
export LC_ALL=C.UTF-8
out=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

for tool in dpkg-deb dpkg-shlibdeps fakeroot lintian hardening-check systemd-analyze desktop-file-validate \
            appstreamcli debconf-set-selections; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

lab_pid=
installed_here=false
cleanup() {
  set +e
  if [ -n "$lab_pid" ]; then kill "$lab_pid" 2>/dev/null || true; wait "$lab_pid" 2>/dev/null || true; fi
  if $installed_here; then
    local left
    left=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' kiekjesbode kiekjesbode-lab kiekjesbode-penf 2>/dev/null \
           | awk '$2 != "not-installed" {print $1}' || true)
    [ -z "$left" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 $left >/dev/null 2>&1 || true
    rm -rf /var/lib/kiekjesbode-lab
  fi
  rm -rf "$out"
}
trap cleanup EXIT

(cd "$out" && "$cpack" --config "$build/CPackConfig.cmake" -B "$out/debs" > "$out/cpack.log" 2>&1) \
  || { cat "$out/cpack.log" >&2; fail "cpack"; }
shopt -s nullglob
client=("$out"/debs/kiekjesbode_*.deb)
lab=("$out"/debs/kiekjesbode-lab_*.deb)
tools=("$out"/debs/kiekjesbode-penf_*.deb)
[ ${#client[@]} -eq 1 ] && [ ${#lab[@]} -eq 1 ] && [ ${#tools[@]} -eq 1 ] || { ls "$out/debs" >&2; fail "expected three packages"; }
client=${client[0]} lab=${lab[0]} tools=${tools[0]}

# --- contents and control fields ---------------------------------------------------------
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
has() { # package, path...
  local deb=$1; shift
  local list; list=$(contents "$deb")
  for f in "$@"; do grep -qx -- "$f" <<<"$list" || fail "$(basename "$deb") lacks $f"; done
}
lacks() {
  local deb=$1; shift
  local list; list=$(contents "$deb")
  for f in "$@"; do ! grep -qx -- "$f" <<<"$list" || fail "$(basename "$deb") should not hold $f"; done
}
field() { dpkg-deb -f "$1" "$2"; }

for deb in "$client" "$lab" "$tools"; do
  p=$(field "$deb" Package)
  has "$deb" "/usr/share/doc/$p/copyright" "/usr/share/doc/$p/changelog.Debian.gz" "/usr/share/man/man1/$p.1.gz"
done
has "$client" /usr/bin/kiekjesbode /usr/share/kiekjesbode/Kiekjesbode.chm \
    /usr/share/applications/nl.kiekjesbode.Kiekjesbode.desktop \
    /usr/share/mime/packages/nl.kiekjesbode.Kiekjesbode.xml \
    /usr/share/metainfo/nl.kiekjesbode.Kiekjesbode.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/nl.kiekjesbode.Kiekjesbode.svg
lacks "$client" /usr/bin/kiekjesbode-lab /usr/bin/kiekjesbode-penf /usr/share/kiekjesbode/demo/lab.json
has "$tools" /usr/bin/kiekjesbode-penf
has "$lab" /usr/bin/kiekjesbode-lab /etc/kiekjesbode-lab/lab.json \
    /usr/lib/systemd/system/kiekjesbode-lab.service /usr/lib/sysusers.d/kiekjesbode-lab.conf \
    /usr/lib/tmpfiles.d/kiekjesbode-lab.conf /usr/share/kiekjesbode-lab/catalogue.json \
    /usr/share/doc/kiekjesbode-lab/examples/lab.json
lacks "$lab" /usr/bin/kiekjesbode /usr/bin/kiekjesbode-penf

# Dependencies: the shared libraries found by dpkg-shlibdeps, Qt's Dutch texts for the
# program, the tool for the server (its postinst compiles the demo catalogue).
field "$client" Depends | grep -q "libqt6widgets6" || fail "client does not depend on Qt Widgets"
field "$client" Depends | grep -q "libjpeg62-turbo" || fail "client does not depend on libjpeg"
field "$client" Depends | grep -q "libchm1" || fail "client does not depend on libchm"
field "$client" Depends | grep -q "qt6-translations-l10n" || fail "client does not depend on qt6-translations-l10n"
! field "$client" Depends | grep -q "kiekjesbode-penf" || fail "client depends on the catalogue tool"
field "$lab" Depends | grep -q "kiekjesbode-penf" || fail "server does not depend on the tool"
field "$lab" Depends | grep -q "libqt6network6" || fail "server does not depend on Qt Network"
! field "$lab" Depends | grep -q "libqt6widgets6" || fail "server depends on Qt Widgets"

ctl=$out/control-lab
dpkg-deb -e "$lab" "$ctl"
grep -qx "/etc/kiekjesbode-lab/lab.json" "$ctl/conffiles" || fail "lab.json is not a conffile"
! grep -q "chown -R" "$ctl/postinst" || fail "postinst changes the owner of the whole spool"

# --- lintian ----------------------------------------------------------------------------
if ! lintian --fail-on error,warning "$client" "$lab" "$tools" > "$out/lintian.log" 2>&1; then
  cat "$out/lintian.log" >&2
  fail "lintian"
fi
! grep -E "^[EW]: " "$out/lintian.log" || fail "lintian reports errors or warnings"

# --- the unpacked files -----------------------------------------------------------------
root=$out/root
for deb in "$client" "$lab" "$tools"; do dpkg -x "$deb" "$root"; done
# Control-flow protection cannot be whole on Debian 12: its own start files (Scrt1.o, crti.o)
# carry no IBT/SHSTK marks, so the linker drops them from every program (the code itself is
# built with -fcf-protection).
for prog in kiekjesbode kiekjesbode-lab kiekjesbode-penf; do
  hardening-check --nocfprotection "$root/usr/bin/$prog" > "$out/hardening.log" 2>&1 || { cat "$out/hardening.log" >&2; fail "hardening-check $prog"; }
done
unit=$root/usr/lib/systemd/system/kiekjesbode-lab.service
grep -qx "ExecStart=/usr/bin/kiekjesbode-lab --config /etc/kiekjesbode-lab/lab.json" "$unit" || fail "unit ExecStart"
grep -q "^Documentation=man:kiekjesbode-lab(1)" "$unit" || fail "unit without Documentation="
# Exposure 2.0 at most (the threshold counts in tenths).
systemd-analyze security --offline=true --threshold=20 "$unit" > "$out/security.log" 2>&1 \
  || { cat "$out/security.log" >&2; fail "systemd-analyze security: exposure above 2.0"; }
grep "Overall exposure level" "$out/security.log"
desktop-file-validate "$root/usr/share/applications/nl.kiekjesbode.Kiekjesbode.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/nl.kiekjesbode.Kiekjesbode.metainfo.xml" \
  > "$out/appstream.log" 2>&1 || { cat "$out/appstream.log" >&2; fail "appstreamcli validate"; }

# --- install, run, remove, purge --------------------------------------------------------
[ "$(id -u)" -eq 0 ] || { echo "packages: checked, not installed (installing needs root)"; exit 0; }
for p in kiekjesbode kiekjesbode-lab kiekjesbode-penf; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv "not-installed"; then
    echo "packages: checked, not installed ($p is installed on this machine already; left alone)"
    exit 0
  fi
done
[ -e /var/lib/kiekjesbode-lab ] && { echo "packages: checked, not installed (/var/lib/kiekjesbode-lab exists already)"; exit 0; }

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" > "$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt-get $*"; }; }
installed_here=true
apt_get install "$client" "$lab" "$tools"
# shared-mime-info's trigger has compiled the order files' type into the system's database.
if [ -f /usr/share/mime/types ]; then
  grep -qx application/x-kiekjesbode-order /usr/share/mime/types || fail "order file type not registered"
fi
state=/var/lib/kiekjesbode-lab
getent passwd kiekjesbode-lab >/dev/null || fail "no system user kiekjesbode-lab"
[ "$(stat -c '%U:%G %a' "$state")" = "kiekjesbode-lab:kiekjesbode-lab 750" ] || fail "state folder: $(stat -c '%U:%G %a' "$state")"
[ "$(stat -c '%U' "$state/spool")" = kiekjesbode-lab ] || fail "spool not owned by kiekjesbode-lab"
[ -s "$state/PenF.dat" ] || fail "no demo catalogue"

# The server from the packaged configuration, as its user, on a free port instead of 4000.
: > "$out/lab.out"
(cd "$state" && exec setpriv --reuid=kiekjesbode-lab --regid=kiekjesbode-lab --init-groups --inh-caps=-all \
   /usr/bin/kiekjesbode-lab --config /etc/kiekjesbode-lab/lab.json --port 0 > "$out/lab.out" 2> "$out/lab.err") &
lab_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^kiekjesbode-lab luistert op 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out/lab.out" || true)
  [ -n "$port" ] && break
  kill -0 "$lab_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$out/lab.out" "$out/lab.err" >&2; fail "kiekjesbode-lab did not start"; }
[ "$(ps -o uid= -p "$lab_pid" | tr -d ' ')" = "$(id -u kiekjesbode-lab)" ] || fail "kiekjesbode-lab does not run as its user"
# After the server's first line a client's greeting is answered VERIFIED: the catalogue
# was loaded.
exec 3<>"/dev/tcp/127.0.0.1/$port"
IFS= read -r -t 10 banner <&3 || true
printf 'QX2.7HwKTKiekjesbode - Studio Meeuwenveld-Ros\r\n' >&3
IFS= read -r -t 10 answer <&3 || true
exec 3>&-
[ "${answer%$'\r'}" = VERIFIED ] || { cat "$out/lab.err" >&2; fail "greeting answered \"$answer\""; }
kill -TERM "$lab_pid"
for _ in $(seq 1 100); do kill -0 "$lab_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$lab_pid" 2>/dev/null || fail "kiekjesbode-lab did not stop on SIGTERM"
wait "$lab_pid" 2>/dev/null || true
lab_pid=
setpriv --reuid=kiekjesbode-lab --regid=kiekjesbode-lab --init-groups \
  /usr/bin/kiekjesbode-lab orders --config /etc/kiekjesbode-lab/lab.json > /dev/null || fail "kiekjesbode-lab orders"

# An order in the spool, and a file there of another owner that an upgrade must leave so.
mkdir -p "$state/spool/orders/1"
echo '{}' > "$state/spool/orders/1/info.json"
chown -R kiekjesbode-lab:kiekjesbode-lab "$state/spool/orders"
touch "$state/spool/van-root"
apt_get install --reinstall "$lab"
[ "$(stat -c '%U' "$state/spool/van-root")" = root ] || fail "reinstalling changed owners in the spool"
rm -f "$state/spool/van-root"

# Removing keeps the configuration and the orders; purging with the default answer keeps the
# orders, says so, and removes the demo catalogue and the configuration.
apt_get remove kiekjesbode kiekjesbode-lab
[ -f /etc/kiekjesbode-lab/lab.json ] || fail "remove took the configuration"
[ -f "$state/spool/orders/1/info.json" ] || fail "remove took the orders"
apt_get purge kiekjesbode-lab
[ ! -e /etc/kiekjesbode-lab ] || fail "purge left /etc/kiekjesbode-lab"
[ -f "$state/spool/orders/1/info.json" ] || fail "purge took the orders without being told"
[ ! -e "$state/PenF.dat" ] || fail "purge left the demo catalogue"
grep -q "blijven bewaard" "$out/apt.log" || { cat "$out/apt.log" >&2; fail "purge did not say the orders stay"; }

# Installed again, and purged with the answer to remove the orders.
apt_get install "$lab"
[ -s "$state/PenF.dat" ] || fail "no demo catalogue after installing again"
echo "kiekjesbode-lab kiekjesbode-lab/purge-spool boolean true" | debconf-set-selections
apt_get purge kiekjesbode-lab kiekjesbode-penf
[ ! -e "$state" ] || fail "purge as told left $state"
installed_here=false
echo "packages: ok ($(cd "$out/debs" && ls -- *.deb | tr '\n' ' '))"
