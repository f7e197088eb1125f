# Sourced by scripts/test and scripts/example: configures a build directory
# with the generator that both use, so that either may run first.
#
# Ninja starts far fewer processes than make for the same build; a build
# directory that make configured earlier keeps its generator.
configure_build() {
  local dir=$1; shift
  local gen=()
  if command -v ninja >/dev/null 2>&1; then
    gen=(-G Ninja)
  fi
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    gen=()
  fi
  cmake -S "$root" -B "$dir" "${gen[@]}" "$@"
}
