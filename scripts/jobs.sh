# Sourced by the scripts: how many compile and test jobs run at once,
# VELMO_JOBS if set, else one per core.
jobs=${VELMO_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "VELMO_JOBS must be a whole number of 1 or more, not \"$jobs\"" >&2
  exit 1
fi
