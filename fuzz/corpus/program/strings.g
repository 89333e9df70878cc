s = "ab\tc\\d\"e\n"; t = upper(s) $+ lower("XY"); strlen(t); sa = {"x" "y", "z" "w"};
sa2 = sa $| "p" $~ "q"; print sa2; ftos(3.14159, "%*.*f", 8, 3); stof("  12.5abc"); envget("tmp");
print sa[2, .]; q = sa .== "x"; q; print ("a" $+ "b");;
