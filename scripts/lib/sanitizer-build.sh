# Sourced by scripts/fuzz and scripts/sanitize: the one clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz/), so that the
# fuzz targets and the program walked under the sanitizers share its objects.
# Needs ROOT; sets BUILD and configures it when it is new.

BUILD="${TARNWICK_FUZZ_BUILD:-$ROOT/build-fuzz}"

# clang and its fuzzer runtime, like scripts/setup does for the build's packages.
PACKAGES=(clang libclang-rt-14-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "sanitizers: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths inside the checkout count relative to it, so a fresh clone elsewhere
# (CI) finds what an earlier build of the same sources left in the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# The benchmark tools are built too: the walks of the large saved job run
# the one that writes it.
if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_FUZZ=ON -DTARNWICK_BUILD_TESTS=ON -DTARNWICK_BUILD_BENCH=ON
else
  cmake -DTARNWICK_BUILD_BENCH=ON "$BUILD" >/dev/null
fi
