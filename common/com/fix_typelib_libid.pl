#!/usr/bin/perl
# widl 7.0 writes the library's own GUID into the .tlb with its last byte
# overwritten. Puts the GUID of the IDL's library block back:
#   fix_typelib_libid.pl <file.idl> <file.tlb>
use strict;
use warnings;

my ($idl_path, $tlb_path) = @ARGV;
die "usage: fix_typelib_libid.pl <idl> <tlb>\n" unless defined $tlb_path;

open(my $idl, '<', $idl_path) or die "$idl_path: $!\n";
my $idl_text = do { local $/; <$idl> };
close($idl);
# The library block's attributes: the uuid that precedes "library <name>".
my @blocks = $idl_text =~ /\[([^\[\]]*)\]\s*library\s/g;
die "no library block in $idl_path\n" unless @blocks;
my ($guid) = $blocks[-1] =~ /uuid\(([0-9A-Fa-f-]{36})\)/ or die "no library uuid in $idl_path\n";

my @parts = split /-/, $guid;
my $bytes = pack('V', hex $parts[0]) . pack('v', hex $parts[1]) . pack('v', hex $parts[2]) .
            pack('H*', $parts[3] . $parts[4]);

open(my $tlb, '+<:raw', $tlb_path) or die "$tlb_path: $!\n";
my $data = do { local $/; <$tlb> };
my $prefix = substr($bytes, 0, 15);
my $at = index($data, $prefix);
die "library GUID not found in $tlb_path\n" if $at < 0;
substr($data, $at, 16) = $bytes;
seek($tlb, 0, 0);
print {$tlb} $data;
close($tlb);
