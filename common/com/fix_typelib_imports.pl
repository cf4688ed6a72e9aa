#!/usr/bin/perl
# widl 7.0 writes the reference from a dual interface's interface half to
# its imported parent IDispatch with no GUID (offset -1), so a reader
# resolves the parent to nothing and the universal marshaller cannot build
# a stub. Points every such interface reference at IDispatch's GUID entry:
#   fix_typelib_imports.pl <file.tlb>
use strict;
use warnings;

my ($tlb_path) = @ARGV;
die "usage: fix_typelib_imports.pl <tlb>\n" unless defined $tlb_path;

open(my $tlb, '+<:raw', $tlb_path) or die "$tlb_path: $!\n";
my $data = do { local $/; <$tlb> };

# Header: 21 32-bit fields, one more with a help DLL, then one offset per
# type; then the segment directory, 16 bytes per segment.
my ($magic, $varflags, $type_count) = (unpack('V', $data), unpack('x20 V', $data), unpack('x32 V', $data));
die "$tlb_path is no MSFT type library\n" unless $magic == 0x5446534D;
my $directory = 0x54 + (($varflags & 0x100) ? 4 : 0) + 4 * $type_count;
my ($imports, $imports_length) = unpack("x${\($directory + 16)} V V", $data);
my ($guids, $guids_length) = unpack("x${\($directory + 80)} V V", $data);

# IDispatch {00020400-0000-0000-C000-000000000046} in the GUID table, whose
# entries are 24 bytes: the GUID, its hash link and its next link.
my $idispatch = pack('V v v H16', 0x00020400, 0, 0, 'C000000000000046');
my $idispatch_entry;
for (my $at = 0; $at + 16 <= $guids_length; $at += 24) {
  if (substr($data, $guids + $at, 16) eq $idispatch) {
    $idispatch_entry = $at;
    last;
  }
}

my $offset_is_guid = 0x10000;
my $interface_kind = 3;
for (my $at = $imports; $at < $imports + $imports_length; $at += 12) {
  my ($flags, $file, $guid) = unpack('V V l', substr($data, $at, 12));
  next unless ($flags & $offset_is_guid) && $guid == -1;
  die "$tlb_path: an import without a GUID that is no interface\n" unless ($flags >> 24) == $interface_kind;
  die "$tlb_path: IDispatch is not in the GUID table\n" unless defined $idispatch_entry;
  substr($data, $at + 8, 4) = pack('V', $idispatch_entry);
}

seek($tlb, 0, 0);
print {$tlb} $data;
close($tlb);
