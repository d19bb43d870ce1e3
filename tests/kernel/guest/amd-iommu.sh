# run-amd-iommu-test.sh's boot. Settings: card and other (behind one bridge), cardVendor,
# cardDevice.
cards() { /udevguest cards "$1" "$cardVendor" "$cardDevice" "$cardGroup"; }
say "IOMMU $(ls /sys/class/iommu | xargs)"
startUdev
loadModules
echo 1 >"$devices/$other/remove"
settle
bind "$card" vfio-pci
settle
say "DRIVER $(linked "$card" driver)"
say "NODE $(stat -c '%G %a' "/dev/vfio/$(linked "$card" iommu_group)")"
cards bound
echo 1 >/sys/bus/pci/rescan
settle
cards other-rescanned
bind "$other" vfio-pci
settle
cards other-bound
echo 1 >"$devices/$other/remove"
settle
cards other-removed
udevadm control --exit
