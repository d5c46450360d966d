#!/usr/bin/env bash
# Installs what the project needs from Debian 12's packages.
# Idempotent and quick when everything is already there.
#   scripts/setup-deps.sh [fuzz]   # "fuzz" adds clang and its libFuzzer runtime (scripts/fuzz.sh)
#   scripts/setup-deps.sh order    # "order" adds Valgrind (scripts/startup-order.sh)
set -euo pipefail

packages=(
  # toolchain; the checks on changed lines (scripts/check.sh: clang-format-diff, clang-tidy-diff,
  # qmllint from qt6-declarative-dev-tools, python3 for their glue)
  g++ lld cmake ninja-build ccache pkg-config clang-format clang-tidy git python3
  # Qt 6.4 and its companions
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-networkauth-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel
  qcoro-qt6-dev libgl-dev
  # artifact pages: the web view and its request interceptor
  qml6-module-qtwebengine qt6-webengine-dev
  # the views' look: SVG icons (Qt's image and icon plugins), the icon theme the app's icon table
  # names, Inter for text and JetBrains Mono for code and the product marks' metrics, and the
  # colour emoji the setup scenes draw
  libqt6svg6 adwaita-icon-theme fonts-inter fonts-jetbrains-mono fonts-noto-color-emoji
  # Liberation Sans, which fontconfig serves as "Arial" (the walkthrough's pretend document), and
  # the X cursor theme reader for the still copies of the desktop's pointers
  fonts-liberation2 libxcursor-dev
  # the X11 backend; the input listener (XInput2 raw events, keymaps through xkbcommon, and
  # where the pointer's buttons went down and up through RECORD) and the tests' generated input
  # (XTEST)
  libxcb1-dev libxcb-composite0-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-screensaver0-dev
  libxcb-xinput-dev libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xtest0-dev
  libxcb-record0-dev
  # the pointer's cursor name (XFixes) and the process that owns a selection (X-Resource)
  libxcb-xfixes0-dev libxcb-res0-dev
  # libraries
  libboost1.81-dev libboost-json1.81-dev libcli11-dev libsnappy-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libsqlite3-dev
  # the phone pairing's QR code
  libqrencode-dev
  # update signatures (Ed25519)
  libssl-dev
  # the keyring's transfer encryption (Diffie-Hellman, HKDF, AES)
  libgcrypt20-dev
  # the sound server's client library (PulseAudio, which PipeWire serves too): the microphone's
  # check, the calls the meetings detect and the audio they record
  libpulse-dev
  # meeting audio chunks: resampling, the AAC encoder and the MPEG-4 audio file
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libleveldb-dev
  dbus dbus-bin gnome-keyring chromium xvfb
  # the test desktop: accessibility bus and registry, a window manager, and a GTK app to read
  at-spi2-core jwm gtk-3-examples
  # the test desktop's private sound server (PulseAudio, and PipeWire's PulseAudio service with
  # its session manager for the same tests again), and its command-line clients
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber
  # apps no one here wrote that the computer-use tools are tried on: a GTK 3 editor, a Qt 5
  # Widgets editor and a GTK dialog that ends when answered
  mousepad featherpad zenity
  # the cursor's tests there: window shapes, clicks through XTest, and a compositor
  libxcb-shape0-dev libxcb-xtest0-dev libxcb-xfixes0-dev xcompmgr
  # the screens: RandR 1.5 monitors with their outputs' EDID, and xrandr to split a test display
  libxcb-randr0-dev x11-xserver-utils
  # the shells whose completion scripts the browser bridge tests run
  zsh fish
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi
if [ "${1:-}" = order ]; then
  packages+=(valgrind)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The stand-in runtime host runs under Node; any Node of 18 or later serves.
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
