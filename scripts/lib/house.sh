# The stand-in house of scripts/demo and scripts/walk, sourced inside the private namespace that
# scripts/netns-run --veth made.

# A default route (so the system counts the namespace as connected) and local delivery between the
# veth's two ends.
house_network() {
  ip route add default dev qm0 2>/dev/null || true
  for dev in all qm0 qm1; do echo 1 > "/proc/sys/net/ipv4/conf/$dev/accept_local"; done
}

# A home of the application's own under $1: the XDG folders and a private runtime folder (a desktop
# session has one; without one Qt warns at every start). Exports the variables.
house_home() {
  local home=$1
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
         XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state \
         XDG_RUNTIME_DIR=$home/.run
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# A returning user of this version, so that the main window comes at once (the first-launch
# windows, music library settings and terms, are not shown): the settings file marks the first
# launch done, in the form the program writes a true value. Then a music library of the other
# platform's player (with no songs), so that this computer's media server has something to serve
# and starts, as it does for a user who has one. $1: the home, $2: the program.
house_returning_user() {
  local home=$1 program=$2 version
  version=$("$program" --version | awk '{print $NF}')
  mkdir -p "$home/.config/Quillmesh"
  cat > "$home/.config/Quillmesh/Quillmesh.ini" <<SETTINGS
[General]
AppVersion=$version
First_Launch_Key=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x10\\0q\\0m\\0.\\0v\\0\\x61\\0l\\0u\\0\\x65\\0\\0\\0\\x1\\x1)
SETTINGS
  mkdir -p "$home/Music/iTunes"
  cat > "$home/Music/iTunes/iTunes Music Library.xml" <<'LIBRARY'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Tracks</key>
	<dict>
	</dict>
	<key>Playlists</key>
	<array>
	</array>
</dict>
</plist>
LIBRARY
}

# The stand-ins' addresses and the demo_speaker arguments for them, in the array house_stand_ins:
# $1 speakers (1-6: Kitchen, Living Room, Study, Bedroom, Patio, Garage on 10.77.0.3 and up),
# $2 non-empty for the soundbar ("TV Soundbar" on 10.77.0.20), $3 non-empty for the hub
# (10.77.0.30). Each address beyond the veth's own 10.77.0.3 is added to its end.
house_stand_ins=()
house_addresses() {
  local speakers=$1 soundbar=$2 hub=$3 i address
  local names=(Kitchen "Living Room" Study Bedroom Patio Garage)
  local models=(QMSPKR_1000 QMSPKR_3000 QMSPKR_5000 QMSPKR_7000 QMSPKR_1000 QMSPKR_3000)
  house_stand_ins=()
  for ((i = 0; i < speakers; i++)); do
    address=10.77.0.$((3 + i))
    [ "$i" -eq 0 ] || ip addr add "$address/24" dev qm1
    house_stand_ins+=(--speaker "$address,${names[$i]},${models[$i]}")
  done
  if [ -n "$soundbar" ]; then
    ip addr add 10.77.0.20/24 dev qm1
    house_stand_ins+=(--speaker "10.77.0.20,TV Soundbar,QSB_HW700")
  fi
  if [ -n "$hub" ]; then
    ip addr add 10.77.0.30/24 dev qm1
    # A hub is listed by its hardware address, which the system's neighbour table gives.
    ip neigh replace 10.77.0.30 lladdr aa:00:00:00:00:30 dev qm0 nud permanent
    house_stand_ins+=(--hub 10.77.0.30)
  fi
}
