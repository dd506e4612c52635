#!/usr/bin/env bash
# Starts the CUPS daemon and adds a cups-pdf queue for the printing tests.
# Safe to run again: a running daemon is left alone and the queue is re-applied.
#
# The queue uses the device cups-pdf:/$QUEUE, so cups-pdf reads its own
# /etc/cups/cups-pdf-$QUEUE.conf and the machine's usual PDF printer settings
# stay untouched. Jobs land in $OUT_DIR, which the tests read back from that file.
set -euo pipefail

QUEUE=${TOVIRA_TEST_PRINTER:-ToviraTestPDF}
# Under /var/spool/cups-pdf so that cups-pdf's AppArmor profile allows writing there.
OUT_DIR=/var/spool/cups-pdf/$QUEUE
CONF=/etc/cups/cups-pdf-$QUEUE.conf

# The printing tests need this queue; without it they fail, so a missing
# queue is a failure here too, never a quiet skip.
fail() {
    echo "printer queue: FAILED: $*" >&2
    exit 1
}

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
        fail "needs root or password-less sudo to configure CUPS"
    fi
    SUDO=(sudo -n)
fi

for tool in cupsd lpadmin lpstat cupsenable cupsaccept; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || fail "$tool not found (install cups)"
done
[ -x /usr/lib/cups/backend/cups-pdf ] || fail "cups-pdf backend not found (install printer-driver-cups-pdf)"
export PATH="$PATH:/usr/sbin"

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

if ! scheduler_running; then
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
        "${SUDO[@]}" systemctl start cups || true
    fi
    if ! scheduler_running; then
        # cupsd forks into the background by itself; a second instance would
        # fail on the busy socket, so only start one when none answers.
        "${SUDO[@]}" mkdir -p /run/cups
        "${SUDO[@]}" cupsd || true
    fi
    for _ in $(seq 1 50); do
        scheduler_running && break
        sleep 0.2
    done
    scheduler_running || fail "cupsd did not start"
fi

"${SUDO[@]}" mkdir -p "$OUT_DIR"
# Every test user writes here; the sticky bit keeps their files apart.
"${SUDO[@]}" chmod 1777 "$OUT_DIR"

conf_text="# Written by ToviraPDF's scripts/setup-printer.sh for the printing tests.
Out $OUT_DIR
Label 2
UserUMask 0022
Grp lpadmin
"
if [ ! -f "$CONF" ] || [ "$(cat "$CONF")" != "$(printf '%s' "$conf_text")" ]; then
    printf '%s' "$conf_text" | "${SUDO[@]}" tee "$CONF" >/dev/null
fi

ppd=""
for candidate in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd; do
    if [ -f "$candidate" ]; then ppd=$candidate; break; fi
done
[ -n "$ppd" ] || fail "no cups-pdf PPD found"

# A failed job is dropped rather than stopping the queue, so one bad run
# cannot leave every later test waiting.
"${SUDO[@]}" lpadmin -p "$QUEUE" -E -v "cups-pdf:/$QUEUE" -P "$ppd" \
    -D "ToviraPDF test printer" -o printer-error-policy=abort-job \
    2> >(grep -v "drivers are deprecated" >&2) \
    || fail "lpadmin could not add $QUEUE"
"${SUDO[@]}" cupsenable "$QUEUE" || true
"${SUDO[@]}" cupsaccept "$QUEUE" || true

lpstat -p "$QUEUE" >/dev/null 2>&1 || fail "$QUEUE is not listed by lpstat"
echo "printer queue: $QUEUE ready, output in $OUT_DIR"
