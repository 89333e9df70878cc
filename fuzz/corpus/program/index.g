x = reshape(seqa(1, 1, 12), 3, 4); x[2, 3]; x[., 2]; x[1:2, 3:4]; x[3:1, 1]; x[5];
x[1, .] = zeros(1, 4); x[2:3, 2] = 9; x; v = seqa(1, 1, 5); v[2] = 7; v';
clear x, v; x; key; keyw; format 10, 3; print 1.5;
_zz =  {1 2 3	4}; x = reshape(_zz,_zzc,cols(_zz)/_zzc); _zz = 0; x;
