# run-amd-iommu-test.sh's boot. Settings: card and other (behind one bridge), cardVendor,
# cardDevice.
cards() { /udevguest words "$1" "$cardVendor" "$cardDevice" "$cardGroup"; }
say "IOMMU $(ls /sys/class/iommu | xargs)"
startUdev
loadModules
startBroker
echo 1 >"$devices/$other/remove"
settle
bind "$card" vfio-pci
settle
say "DRIVER $(linked "$card" driver)"
say "NODE $(stat -c '%U %G %a' "/dev/vfio/$(linked "$card" iommu_group)")"
cards bound
# The rtl8139 rescanned into the group and bound to vfio-pci while a member holds the card.
mkfifo /run/hold-nic
/udevguest hold nic-joins "$cardVendor" "$cardDevice" "$cardGroup" 0 /run/hold-nic "$other" &
holding=$!
untilSession "$card"
echo 1 >/sys/bus/pci/rescan
settle
bind "$other" vfio-pci
settle
release /run/hold-nic
wait "$holding"
untilSession "$card" gone
cards other-bound
say "NODE $(stat -c '%U %G %a' "/dev/vfio/$(linked "$card" iommu_group)")"
echo 1 >"$devices/$other/remove"
settle
cards other-removed
udevadm control --exit
