# Sourced by the end-to-end scripts after setting $here: checks that the
# tools they name are installed (cc and Xvfb always), makes $work,
# removed on exit, with a home folder of its own, and builds the window
# manager's close ($work/wm_close).
#   source "$here/tools/prepare.sh" TOOL...
for tool in Xvfb mkfifo cc "$@"; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/wm_close" "$here/tools/wm_close.c" -lX11
mkdir -p "$work/home"
