# Time per game against the number of games: hexlist and its floor.
# gnuplot -e "data='...'; out='...'" scalePlot.gp
set terminal png size 800,500
set output out
set logscale x
set xlabel "games in the card folder"
set ylabel "ms per game"
set yrange [0:*]
set key top right
set grid
set title "hexlist against its floor (decode + safe 512-byte write)"
plot data using 1:2 with linespoints lw 2 title "hexlist, first run", \
     data using 1:3 with linespoints lw 2 dt 2 title "floor, first run", \
     data using 1:4 with linespoints lw 2 title "hexlist, rerun", \
     data using 1:5 with linespoints lw 2 dt 2 title "floor, rerun"
